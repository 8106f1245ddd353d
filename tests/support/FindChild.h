// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace ql::test {

// The owner's child of that object name and type; a missing one fails the
// test (and comes back null).
template <typename T>
T* FindChild(const QObject* owner, const char* name)
{
    T* found = owner->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

}  // namespace ql::test
