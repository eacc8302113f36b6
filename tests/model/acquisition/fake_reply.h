// The plain answer of the local services, shared by the updater tests, which
// compile in batches: one copy here keeps the batches free of duplicate
// definitions.
#pragma once

#include "fake_server.h"

#include <string>

namespace {

inline gptest::FakeResponse Reply(const std::string& body, int status = 200)
{
    gptest::FakeResponse response;
    response.status = status;
    response.body = body;
    return response;
}

} // namespace
