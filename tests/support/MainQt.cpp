#include <gtest/gtest.h>

#include <QCoreApplication>

// The port and the clock wait in nested event loops: they need an application.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
