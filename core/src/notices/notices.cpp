/*
 * Decides which desktop-style notices to raise by comparing fresh server answers with a remembered
 * state. check() reads the dashboard and, if given, the task list, updates the Memory passed in
 * and returns the notices. The counters in that Memory reveal rises, while its bounded list of
 * seen keys stops a lead or task from being announced again. Memory is loaded from and saved to a
 * JSON file, and a caller must save it after check() for the state to survive a restart.
 */
#include "velmar_core/notices.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ranges>
#include <sstream>
#include <system_error>
#include <utility>

#include "velmar_core/files.hpp"

namespace velmar_core::notices {
namespace {

// A missing or non-integer figure counts as 0, the same as a real zero.
long long figure(const Json& dashboard, const char* key) {
  const auto kpis = dashboard.find("kpis");
  if (kpis == dashboard.end() || !kpis->is_object()) {
    return 0;
  }
  const auto value = kpis->find(key);
  return value != kpis->end() && value->is_number_integer() ? value->get<long long>() : 0;
}

std::optional<long long> id_of(const Json& record) {
  const auto id = record.find("id");
  if (id == record.end() || !id->is_number_integer()) {
    return std::nullopt;
  }
  return id->get<long long>();
}

std::string text_of(const Json& record, const char* key) {
  const auto value = record.find(key);
  return value != record.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// The result refers into `answer` or to a shared empty array, so `answer` must outlive it. check()
// relies on this when it keeps pointers to leads.
const Json& list_of(const Json& answer, const char* key) {
  static const Json kEmpty = Json::array();
  if (!answer.is_object()) {
    return kEmpty;
  }
  const auto list = answer.find(key);
  return list != answer.end() && list->is_array() ? *list : kEmpty;
}

bool seen(const Memory& memory, const std::string& key) {
  return std::ranges::find(memory.seen, key) != memory.seen.end();
}

// A key already present keeps its place in the queue. Past kSeenLimit the oldest entries drop off
// the front, and a dropped key counts as unseen again.
void remember(Memory& memory, std::string key) {
  if (seen(memory, key)) {
    return;
  }
  memory.seen.push_back(std::move(key));
  while (memory.seen.size() > kSeenLimit) {
    memory.seen.pop_front();
  }
}

// A task with no readable status gives an empty string and so counts as open.
bool is_open(const Json& task) {
  const std::string status = text_of(task, "status");
  return status != "Done" && status != "Canceled";
}

// Whole digits of text[from, from + count).
std::optional<int> digits(std::string_view text, std::size_t from, std::size_t count) {
  if (from + count > text.size()) {
    return std::nullopt;
  }
  int value = 0;
  const char* first = text.data() + from;
  const auto [end, error] = std::from_chars(first, first + count, value);
  // from_chars stops quietly at the first character that does not fit, so "1:" would pass as 1
  // without the check on `end`.
  if (error != std::errc() || end != first + count) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

// Reads the fixed-position fields first, then the variable tail, and returns the instant in UTC.
// For example, 2024-03-01T10:00:00.5+03:00 becomes 07:00:00.500 UTC on that day. Anything
// malformed gives nullopt.
std::optional<Clock::time_point> parse_instant(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS, then optional fraction, then Z or ±HH:MM.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const auto year = digits(text, 0, 4);
  const auto month = digits(text, 5, 2);
  const auto day = digits(text, 8, 2);
  const auto hour = digits(text, 11, 2);
  const auto minute = digits(text, 14, 2);
  const auto second = digits(text, 17, 2);
  // Second 60 is accepted for leap seconds; the sum below carries it into the next minute.
  if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 ||
      *second > 60) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(*year),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // Rejects dates that do not exist, such as 30 February.
  if (!date.ok()) {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::chrono::milliseconds fraction{0};
  if (at < text.size() && text[at] == '.') {
    std::size_t end = at + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
      ++end;
    }
    if (end == at + 1) {
      return std::nullopt;
    }
    // Three digits are kept, as the result is in milliseconds: ".1234567" gives 123. Shorter
    // fractions are scaled up by the loop below, so ".5" goes from 5 to 50 to 500.
    const std::string_view part = text.substr(at + 1, std::min<std::size_t>(end - at - 1, 3));
    int value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    for (std::size_t i = part.size(); i < 3; ++i) {
      value *= 10;
    }
    fraction = std::chrono::milliseconds(value);
    at = end;
  }
  std::chrono::minutes offset{0};
  const std::string_view zone = text.substr(at);
  if (zone == "Z") {
    // UTC
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    const auto hours = digits(zone, 1, 2);
    const auto minutes = digits(zone, 4, 2);
    if (!hours || !minutes) {
      return std::nullopt;
    }
    // A positive offset means local time is ahead of UTC, which is why it is subtracted in the
    // final sum.
    offset = std::chrono::hours(*hours) + std::chrono::minutes(*minutes);
    if (zone[0] == '-') {
      offset = -offset;
    }
  } else {
    return std::nullopt;
  }
  return Clock::time_point(std::chrono::sys_days(date)) + std::chrono::hours(*hour) +
         std::chrono::minutes(*minute) + std::chrono::seconds(*second) + fraction - offset;
}

// The first check with a given memory is a baseline: it records counts, leads and tasks but
// returns no notices, so a user is not flooded with what was already there. Later checks report
// changes against that record.
std::vector<Notice> check(Memory& memory, const Json& dashboard, const std::optional<Json>& tasks,
                          Clock::time_point now) {
  std::vector<Notice> notices;
  const bool first = !memory.started;
  memory.started = true;

  // New leads: the count says how many; the recent list, newest first, names them.
  const long long new_leads = figure(dashboard, "myNewLeads");
  std::vector<const Json*> unseen;
  for (const Json& lead : list_of(dashboard, "recentLeads")) {
    // Leads without an integer id are left out here, which is what makes the unchecked *id_of()
    // calls further down valid.
    if (const auto id = id_of(lead); id && !seen(memory, "lead:" + std::to_string(*id))) {
      unseen.push_back(&lead);
    }
  }
  // Newest first: by creation time, then by id; a lead without a readable
  // time counts as the oldest.
  const auto newness = [](const Json* lead) {
    const auto created = parse_instant(text_of(*lead, "createdAt"));
    return std::pair(created.value_or(Clock::time_point::min()), id_of(*lead).value_or(0));
  };
  std::ranges::sort(unseen, std::ranges::greater(), newness);
  // If the count goes from 2 to 4 while three listed leads are unseen, the rise is 2 and the two
  // newest are named. The third is only remembered. When the count rises but no unseen lead is
  // listed, one general notice gives the total.
  const long long rise = new_leads - memory.new_leads;
  if (!first && rise > 0) {
    const auto named = std::min<std::size_t>(static_cast<std::size_t>(rise), unseen.size());
    for (std::size_t i = 0; i < named; ++i) {
      const Json& lead = *unseen[i];
      notices.push_back(
          {"Новая заявка", text_of(lead, "contactName"), "leads/" + std::to_string(*id_of(lead))});
    }
    if (named == 0) {
      notices.push_back({"Новые заявки", "Новых заявок: " + std::to_string(new_leads), "leads"});
    }
  }
  // Whatever the list shows now is known, named or not: it is never named later.
  // Oldest first, so the newest stay longest within the limit.
  for (const Json* lead : unseen | std::views::reverse) {
    remember(memory, "lead:" + std::to_string(*id_of(*lead)));
  }
  // Stored even when it fell, so the next rise is measured from the lower count: after 5, 3, 4 the
  // last step is a rise of 1.
  memory.new_leads = new_leads;

  const long long overdue = figure(dashboard, "myOverdueTasks");
  if (!first && overdue > memory.overdue_tasks) {
    notices.push_back(
        {"Просроченные задачи", "Просрочено задач: " + std::to_string(overdue), "tasks"});
  }
  memory.overdue_tasks = overdue;

  // Without a task list this step is skipped; the dashboard notices above do not depend on it.
  if (tasks) {
    for (const Json& task : list_of(*tasks, "items")) {
      const auto id = id_of(task);
      const auto due = parse_instant(text_of(task, "dueAt"));
      // The window excludes `now` and includes now + kDueSoon, so a task due this very instant is
      // no longer announced.
      if (!id || !due || !is_open(task) || *due <= now || *due > now + kDueSoon) {
        continue;
      }
      // The prefix keeps task 7 apart from lead 7, since both kinds share one seen list.
      const std::string key = "task:" + std::to_string(*id);
      if (!seen(memory, key)) {
        if (!first) {
          notices.push_back({"Скоро срок задачи", text_of(task, "title"), "tasks"});
        }
        // Remembered on the first check too, otherwise the second would announce tasks the
        // baseline passed over silently.
        remember(memory, key);
      }
    }
  }
  return notices;
}

std::optional<long long> my_member_id(const Json& members) {
  if (!members.is_array()) {
    return std::nullopt;
  }
  for (const Json& member : members) {
    // For an element that is not an object, end() stands in for a failed lookup, so the test below
    // skips it.
    const auto me = member.is_object() ? member.find("isMe") : member.end();
    if (me != member.end() && me->is_boolean() && me->get<bool>()) {
      // The first member marked as me settles the answer, even if its id is unreadable and the
      // result is nullopt.
      return id_of(member);
    }
  }
  return std::nullopt;
}

std::string tasks_path(long long me) {
  // The largest page the server gives; a user has fewer open tasks due in
  // the next minutes than that.
  return "/api/v1/tasks?assignee=" + std::to_string(me) + "&page=1&pageSize=100";
}

std::optional<Memory> parse_memory(std::string_view text) {
  // A syntax error yields a discarded value, which is not an object, so the next check covers both
  // cases.
  const Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) {
    return std::nullopt;
  }
  const auto started = parsed.find("started");
  const auto new_leads = parsed.find("newLeads");
  const auto overdue = parsed.find("overdueTasks");
  const auto seen_ids = parsed.find("seen");
  // All four keys must be present with the right type; a partly valid file is refused whole rather
  // than filled in with defaults.
  if (started == parsed.end() || !started->is_boolean() || new_leads == parsed.end() ||
      !new_leads->is_number_integer() || overdue == parsed.end() || !overdue->is_number_integer() ||
      seen_ids == parsed.end() || !seen_ids->is_array()) {
    return std::nullopt;
  }
  Memory memory;
  memory.started = started->get<bool>();
  memory.new_leads = new_leads->get<long long>();
  memory.overdue_tasks = overdue->get<long long>();
  for (const Json& key : *seen_ids) {
    if (!key.is_string()) {
      return std::nullopt;
    }
    // Going through remember() drops duplicates and applies kSeenLimit to whatever the file holds,
    // keeping the oldest-first order.
    remember(memory, key.get<std::string>());
  }
  return memory;
}

// Writes the same four key names that parse_memory requires, so a renamed key must change in both.
// Seen keys keep their order, which decides what is dropped first after a reload.
std::string serialize_memory(const Memory& memory) {
  Json seen_ids = Json::array();
  for (const std::string& key : memory.seen) {
    seen_ids.push_back(key);
  }
  const Json out = {{"started", memory.started},
                    {"newLeads", memory.new_leads},
                    {"overdueTasks", memory.overdue_tasks},
                    {"seen", std::move(seen_ids)}};
  return out.dump() + "\n";
}

Memory load_memory(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  // An unusable file is treated like a missing one: the caller gets a default Memory and no error.
  return parse_memory(text.str()).value_or(Memory{});
}

bool save_memory(const std::string& path, const Memory& memory) {
  return files::write_atomically(path, serialize_memory(memory)).has_value();
}

}  // namespace velmar_core::notices
