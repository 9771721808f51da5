// The case rules of platform/: the A-Z fold of records, the ordinal upper case of CUIx names and
// the linguistic upper case of drawing configuration names.
#include "platform/AsciiCase.h"
#include "platform/Text.h"

#include "base/Win.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace vek {
namespace {

TEST(CaseRules, TheRecordFoldTouchesOnlyAToZ)
{
    struct Case {
        std::wstring text, lower, upper;
    };
    const Case cases[] = {
        {L"AutoCAD Map 3D", L"autocad map 3d", L"AUTOCAD MAP 3D"},
        {L"@AZ[`az{", L"@az[`az{", L"@AZ[`AZ{"},  // the characters either side of both ranges
        {L"\u00e4\u00c4\u00df\u0131\u0130\u01c5\u00ff\u0178\u03c9", L"\u00e4\u00c4\u00df\u0131\u0130\u01c5\u00ff\u0178\u03c9",
         L"\u00e4\u00c4\u00df\u0131\u0130\u01c5\u00ff\u0178\u03c9"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << c.text);
        EXPECT_EQ(c.lower, LowerAscii(c.text));
        EXPECT_EQ(c.upper, UpperAscii(c.text));
    }
    // The product codes were raised with the C runtime's towupper, whose "C" locale folds these
    // letters alone: every character keeps the answer it had.
    for (unsigned u = 0; u <= 0xFFFF; ++u) {
        const auto c = static_cast<wchar_t>(u);
        ASSERT_EQ(static_cast<wchar_t>(std::towupper(c)), UpperAscii(std::wstring(1, c))[0]) << "character " << u;
    }
}

TEST(CaseRules, TheOrdinalUpperCaseIsTheKeyOfTheOrdinalComparison)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
    };
    const Case cases[] = {
        {L"Vek Tessary", L"VEK TESSARY"}, {L"\u00e9t\u00e9", L"\u00c9T\u00c9"}, {L"\u03c9", L"\u03a9"},
        {L"stra\u00dfe", L"STRASSE"},  // no single upper case letter for sharp s
        {L"\u0131", L"I"},              // dotless i is not I
        {L"\u0130", L"i"},              // nor is dotted capital I i
        {L"\u01c6", L"\u01c4"},        {L"a", L"ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        std::wstring ka = L"untouched", kb = L"untouched";
        ASSERT_TRUE(UpperOrdinal(c.a, ka));
        ASSERT_TRUE(UpperOrdinal(c.b, kb));
        EXPECT_EQ(EqualsOrdinalNoCase(c.a, c.b), ka == kb) << "keys " << ka << " / " << kb;
    }
    std::wstring key = L"untouched";
    ASSERT_TRUE(UpperOrdinal(L"", key));
    EXPECT_EQ(L"", key);
}

TEST(CaseRules, TheLinguisticUpperCaseRaisesEveryLetterThatHasOne)
{
    struct Case {
        std::wstring text, upper;
    };
    const Case cases[] = {
        {L"vek tessary.ini", L"VEK TESSARY.INI"},
        {L"\u00e4\u00f6\u00fc\u00e9\u03c9", L"\u00c4\u00d6\u00dc\u00c9\u03a9"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << c.text);
        EXPECT_EQ(c.upper, UpperLinguistic(c.text));
    }
}

}  // namespace
}  // namespace vek
