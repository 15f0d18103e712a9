#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/runtime.h"
#include "engine/core/trace.h"
#include "engine/net/http.h"
#include "tests/support/test_server.h"

// A run with its own writable folder, a server, and the shared client with short limits.
struct NetTest : ::testing::Test {
    engine::Runtime rt;
    TestServer server;

    void SetUp() override { engine::HttpClient::instance()->setLimits(2, 1 << 20); }

    // Polls the client as a frame loop does until cond holds; bounded, so a fault fails the test
    // instead of hanging it.
    static bool pumpUntil(const std::function<bool()>& cond) {
        for (int i = 0; i < 400 && !cond(); ++i) engine::HttpClient::instance()->poll(0.05);
        return cond();
    }
    static void pumpFrames(int n) {
        for (int i = 0; i < n; ++i) engine::HttpClient::instance()->poll(0.01);
    }
};
