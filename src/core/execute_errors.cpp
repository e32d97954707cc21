/*
 * Turns the numeric result of a failed program start into the two texts of an error message. One
 * function looks the result up in a fixed table of sentences, the other phrases the program and
 * parameters that were tried. Neither keeps state or calls the other, so a caller can fetch them
 * in either order.
 */
#include "core/execute_errors.h"

#include <array>

namespace loftbar {

namespace {

// A sentence's position is its result value: entry 2 is "File was not found." and entry 31 the
// missing association. Inserting or removing one in the middle shifts every later meaning, which
// is why 22 to 25 hold a place though they have no wording of their own.
constexpr std::array<std::string_view, 32> texts = {
    "System was out of memory, executable file was corrupt, or relocations were invalid.",
    "The requested function is not supported.",
    "File was not found.",
    "Path was not found.",
    "Too many files were open to start the application.",
    "Attempt was made to dynamically link to a task, or there was a sharing or "
    "network-protection error.",
    "Library required separate data segments for each task.",
    "Memory control blocks were destroyed.",
    "There was insufficient memory to start the application.",
    "Memory block address was invalid.",
    "Windows version was incorrect.",
    "Executable file was invalid. Either it was not a Windows application or there was an error "
    "in the .EXE image.",
    "Application was designed for a different operating system.",
    "Application was designed for MS-DOS 4.0.",
    "Type of executable file was unknown.",
    "Attempt was made to load a real-mode application (developed for an earlier version of "
    "Windows).",
    "Attempt was made to load a second instance of an executable file containing multiple data "
    "segments that were not marked read-only.",
    "Attempt was made in large-frame EMS mode to load a second instance of an application that "
    "links to nonshareable DLLs already in use.",
    "Attempt was made in real mode to load an application marked for protected mode only.",
    "Attempt was made to load a compressed executable file. The file must be decompressed before "
    "it can be loaded.",
    "Dynamic-link library (DLL) file was invalid. One of the DLLs required to run this "
    "application was corrupt.",
    "Application requires 32-bit extensions.",
    "The application could not be started (error 22).",
    "The application could not be started (error 23).",
    "The application could not be started (error 24).",
    "The application could not be started (error 25).",
    "A sharing violation occurred.",
    "The file name association is incomplete or invalid.",
    "The request timed out.",
    "The request to open the file failed.",
    "Other requests were being handled, so the file could not be opened.",
    "No application is associated with the file.",
};

} // namespace

// Values from 32 up lie past the table and give an empty view. The sentences are string literals,
// so a returned view stays valid for the whole run.
std::string_view executeErrorText(std::uint16_t result)
{
    if (result < texts.size())
        return texts[result];
    return {};
}

} // namespace loftbar

namespace loftbar {

std::string executeErrorTried(std::string_view program, std::string_view params)
{
    if (program.empty() && params.empty())
        return "The command line was empty.";
    // This is what a split at the first blank leaves of " notes.txt": an empty program and
    // "notes.txt" as the parameters.
    if (program.empty())
        return "The line began with a blank, so no program was named; the parameters were: " +
               std::string(params);
    std::string tried = "Tried to start: ";
    tried += program;
    if (!params.empty()) {
        tried += ' ';
        tried += params;
    }
    return tried;
}

} // namespace loftbar
