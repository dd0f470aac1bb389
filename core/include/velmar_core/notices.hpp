#pragma once

#include <chrono>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What is new for the signed-in user since the last check: new leads of
// their own, tasks that became overdue, their tasks that come due soon. Plain
// logic over the server's answers; the caller does the requests, the timer
// and the showing.
namespace velmar_core::notices {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::system_clock;

// How far ahead a task counts as due soon.
inline constexpr std::chrono::minutes kDueSoon{15};
// Ids kept to tell what was notified; older ones are forgotten first.
inline constexpr std::size_t kSeenLimit = 500;

struct Notice {
  std::string title;  // short, Russian
  std::string body;   // the lead's name or the task's title; may be empty
  std::string route;  // the page's route a click opens: "leads/5", "leads", "tasks"
};

// What was known at the last check. Kept between starts; holds ids and
// counts, no secrets.
struct Memory {
  bool started = false;  // false: the next check only takes note of what there is
  long long new_leads = 0;
  long long overdue_tasks = 0;
  std::deque<std::string> seen;  // "lead:5", "task:9"
};

// One check. `dashboard` is the answer of GET /api/v1/dashboard; `tasks` the
// answer of GET /api/v1/tasks for the user's own tasks, or nullopt when the
// user's member id is not known. Updates `memory`; the first check of a
// memory that has not started gives nothing.
std::vector<Notice> check(Memory& memory, const Json& dashboard, const std::optional<Json>& tasks,
                          Clock::time_point now);

// The user's own member id from the answer of GET /api/v1/team/members.
std::optional<long long> my_member_id(const Json& members);

// The tasks request of a check, for the member `me`.
std::string tasks_path(long long me);

// "2026-12-15T10:00:00.000Z", "2026-12-15T13:00:00+03:00"; nullopt otherwise.
std::optional<Clock::time_point> parse_instant(std::string_view text);

// nullopt for text that is not a memory; such a file is ignored.
std::optional<Memory> parse_memory(std::string_view text);
std::string serialize_memory(const Memory& memory);
// A missing or unreadable file gives a memory that has not started.
Memory load_memory(const std::string& path);
// Atomic: a temporary file renamed over the old one. False on failure.
bool save_memory(const std::string& path, const Memory& memory);

}  // namespace velmar_core::notices
