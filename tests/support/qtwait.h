#pragma once

// Waiting checks for gtest tests of windows. Qt's QTRY_* and QVERIFY report to QtTest's own
// results, which a gtest run never reads: a failure there passes silently. These wait the
// same way (running events until the condition holds or the time is up), then check with gtest.

#include <QTest>

#include <gtest/gtest.h>

#define PW_TRY_EXPECT_TIMEOUT(condition, ms)                                                                 \
    EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, ms))                           \
        << "still false after " << (ms) << " ms: " #condition
#define PW_TRY_EXPECT(condition) PW_TRY_EXPECT_TIMEOUT(condition, 5000)
#define PW_TRY_EXPECT_EQ(actual, expected)                                                                   \
    do {                                                                                                     \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, 5000);                                 \
        EXPECT_EQ(actual, expected);                                                                         \
    } while (false)
