/*
 * Turns the archive layer's callbacks into plain lists that a test compares once the work is over.
 * Begin, phase, item, method and end calls share one ordered list, while failures and names kept
 * as stored go to lists of their own, so their place among the events is not recorded.
 */
#pragma once

// An archive observer that writes down everything it is told.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "messages/error_texts.h"

namespace quob::test {

// Records every call as a line of text, in order.
class RecordingObserver : public ArchiveObserver {
  public:
    void OnBegin() override { events.push_back("begin"); }
    void OnPhase(ArchivePhase phase) override { events.push_back("phase " + PhaseText(phase)); }
    void OnItem(const std::string& name) override { events.push_back("item " + name); }
    void OnBytes(std::uint64_t done, std::uint64_t total) override {
        // Byte counts leave no event line: each is checked against its total and only the latest
        // stays.
        EXPECT_LE(done, total);
        lastBytes = done;
    }
    void OnMethod(std::uint8_t methodCode) override {
        events.push_back("method " + std::to_string(methodCode));
    }
    void OnEnd() override { events.push_back("end"); }
    void ShowError(const Error& failure) override { errors.push_back(DescribeError(failure)); }
    void OnKeptAsStored(const std::string& name) override { keptAsStored.push_back(name); }

    std::vector<std::string> events;
    std::vector<std::string> keptAsStored;
    std::vector<std::string> errors;
    std::uint64_t lastBytes = 0;
};

}  // namespace quob::test
