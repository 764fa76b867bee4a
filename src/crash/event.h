#pragma once

#include "crash/json_value.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nubex::crash {

enum class Level { Debug, Info, Warning, Error, Fatal };

const char* level_name(Level level);

struct Breadcrumb {
    std::string type = "default";
    Level level = Level::Info;
    std::chrono::system_clock::time_point timestamp = std::chrono::system_clock::now();
    std::string category;
    std::string message;
    JsonMap data;
};

// The signed-in user as reports carry it; the IP address is never set.
struct User {
    std::optional<std::string> id;
    std::optional<std::string> email;
    std::optional<std::string> username;
    bool operator==(const User&) const = default;
};

// The HTTP request an event is about, when there is one.
struct RequestData {
    std::optional<std::string> url;
    std::optional<std::string> method;
    std::optional<std::string> query_string;
    std::optional<std::string> cookies;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> data;
};

struct ExceptionValue {
    std::string type;
    std::string value;
};

// One event for the error-monitoring service.
struct Event {
    std::string event_id;  // 32 lower-case hex digits
    std::chrono::system_clock::time_point timestamp = std::chrono::system_clock::now();
    Level level = Level::Error;
    std::optional<std::string> message;
    // Innermost cause first, the error the caller saw last.
    std::vector<ExceptionValue> exceptions;
    // Return addresses of the capturing thread, innermost first.
    std::vector<std::uintptr_t> stack_frames;
    std::optional<std::string> release;
    std::map<std::string, std::string> tags;
    std::map<std::string, JsonMap> contexts;
    std::optional<User> user;
    JsonMap extra;
    std::vector<Breadcrumb> breadcrumbs;
    std::optional<RequestData> request;
};

// A fresh random event id.
std::string new_event_id();

std::string event_to_json(const Event& event);

// An envelope holding one event item.
std::string event_envelope(const Event& event);

// "YYYY-MM-DDTHH:MM:SS[.fraction]Z" in UTC.
std::string rfc3339(std::chrono::system_clock::time_point t);

} // namespace nubex::crash
