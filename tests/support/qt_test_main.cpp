#include <gtest/gtest.h>

#include <QCoreApplication>

// Lock files record the application's name, which needs an application object.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
