// Machines with AutoCAD products, written as AutoCAD writes them (64-bit view), per test.
#pragma once

#include "acadkeys/AcadKeys.h"
#include "acad/Releases.h"
#include "tests/support/RegistryFixture.h"

#include <string>
#include <vector>

namespace vek::test {

// One product as the registry describes it. The tests fill it by position, so the order of the
// fields matters. It holds bare pointers, so the texts must outlive it, as string literals do.
struct AcadProduct {
    const wchar_t* family;   // "AutoCAD" or "AutoCAD LT"
    const wchar_t* release;  // "R23.1"
    const wchar_t* product;  // "ACAD-3001:409"
    const wchar_t* name;     // "AutoCAD 2020 - English"
    const wchar_t* location = L"";
    const wchar_t* upiRelease = nullptr;
    const wchar_t* productCode = nullptr;
    const wchar_t* locale = L"409";
};

class AcadMachine : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        SelectReleaseByYear(2020);
    }

    // Gives, for example, Software\Autodesk\AutoCAD\R23.1\ACAD-3001:409. The hive is left out
    // because the same path serves the machine's values and the user's profile.
    static std::wstring Key(const AcadProduct& p)
    {
        return std::wstring(L"Software\\Autodesk\\") + p.family + L"\\" + p.release + L"\\" + p.product;
    }

    static void Install(const std::vector<AcadProduct>& products)
    {
        for (const auto& p : products) {
            const std::wstring key = Key(p);
            PutString(HKEY_LOCAL_MACHINE, key, L"ProductName", p.name);
            PutString(HKEY_LOCAL_MACHINE, key, L"LocaleID", p.locale);
            // An empty location writes no value, but a null one would be dereferenced here. The
            // two optional fields below are skipped when null, while an empty name or locale is
            // still written.
            if (*p.location)
                PutString(HKEY_LOCAL_MACHINE, key, L"Location", p.location);
            if (p.upiRelease)
                PutString(HKEY_LOCAL_MACHINE, key, L"UPIRELEASE", p.upiRelease);
            if (p.productCode)
                PutString(HKEY_LOCAL_MACHINE, key, L"ProductCode", p.productCode);
        }
    }

    // The user's current product: "CurProd", "CurVer" of the family and of the release.
    static void SetCurrent(const wchar_t* family, const wchar_t* release, const wchar_t* product)
    {
        // The choice is a chain of three values: the root names the family, the family names the
        // release, and the release names the product.
        PutString(HKEY_CURRENT_USER, L"Software\\Autodesk", L"CurProd", family);
        PutString(HKEY_CURRENT_USER, std::wstring(L"Software\\Autodesk\\") + family, L"CurVer", release);
        PutString(HKEY_CURRENT_USER, std::wstring(L"Software\\Autodesk\\") + family + L"\\" + release, L"CurVer", product);
    }

    // Writes to the user's hive, under the same product path that Install uses in the machine's.
    static void SetProfile(const AcadProduct& p, const wchar_t* name)
    {
        PutString(HKEY_CURRENT_USER, Key(p) + L"\\Profiles", nullptr, name);
    }
};

}  // namespace vek::test
