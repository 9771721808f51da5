/*
 * Checks the runtime class information of the store and the arrays, read through their common base
 * CObject, and how CStringArray treats positions and counts outside its range.
 */
#include "config/CfgReader.h"
#include "base/Array.h"
#include "platform/SortedArray.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vek {
namespace {

TEST(RuntimeClass, NamesSizesAndBaseChain)
{
    CCfgReader store;
    const CRuntimeClass* cls = store.GetRuntimeClass();
    EXPECT_STREQ("CCfgReader", cls->m_ClassName);
    EXPECT_EQ(sizeof(CCfgReader), cls->m_ObjectSize);
    ASSERT_NE(nullptr, cls->m_BaseClass);
    EXPECT_STREQ("CObject", cls->m_BaseClass->m_ClassName);
    EXPECT_EQ(nullptr, cls->m_BaseClass->m_BaseClass);
    EXPECT_TRUE(store.IsKindOf(CObject::ClassInfo()));

    // The const reference keeps the temporary alive to the end of the test, and asking through the
    // base type shows that the derived class answers.
    const CObject& strings = CStringArray{};
    EXPECT_STREQ("CStringArray", strings.GetRuntimeClass()->m_ClassName);
    EXPECT_STREQ("CDWordArray", CDWordArray{}.GetRuntimeClass()->m_ClassName);
    EXPECT_STREQ("CPtrArray", CPtrArray{}.GetRuntimeClass()->m_ClassName);
    EXPECT_FALSE(strings.IsKindOf(CCfgReader::ClassInfo()));
    EXPECT_TRUE(CSortedArray<std::wstring>{}.IsKindOf(CObject::ClassInfo()));
}

TEST(CArray, OutOfRangeInsertAndRemoveAreClamped)
{
    CStringArray a{L"a", L"b"};
    // -5 becomes the front and 100 the end. Removing 100 elements from index 2 of four then takes
    // just the last two.
    a.InsertAt(-5, L"first");
    a.InsertAt(100, L"last");
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"a", L"b", L"last"}), a.Items());
    a.RemoveAt(2, 100);
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"a"}), a.Items());
    // An index past the end and a count of zero both leave the two elements alone.
    a.RemoveAt(7);
    a.RemoveAt(0, 0);
    EXPECT_EQ(2, a.GetSize());
    EXPECT_FALSE(a.IsValidIndex(2));
    EXPECT_TRUE(a.IsValidIndex(1));
}

}  // namespace
}  // namespace vek
