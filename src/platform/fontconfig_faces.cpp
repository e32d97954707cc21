/*
 * Asks fontconfig for the best match of three generic names and returns the first family name of
 * each match, or an empty string where a step fails.
 */
#include "platform/fontconfig_faces.h"

#include <fontconfig/fontconfig.h>
#include <memory>

namespace loftbar {

namespace {

std::string matchFamily(const char* generic)
{
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>(generic)), FcPatternDestroy);
    if (!pattern)
        return {};
    // FcFontMatch needs both substitutions done first: this one applies the configuration's rules,
    // the next fills in unset properties.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(
        FcFontMatch(nullptr, pattern.get(), &result), FcPatternDestroy);
    FcChar8* family = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
        family == nullptr)
        return {};
    // The string belongs to match, so it is copied into the result before match is freed.
    return reinterpret_cast<const char*>(family);
}

} // namespace

GenericFaces genericFaces()
{
    return {matchFamily("sans-serif"), matchFamily("monospace"), matchFamily("serif")};
}

} // namespace loftbar
