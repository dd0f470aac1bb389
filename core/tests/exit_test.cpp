// Closing the program while a name lookup hangs (a DNS server that does not
// answer) must not wait for the lookup.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <chrono>
#include <future>
#include <string_view>
#include <thread>

#include "support/harness.hpp"

namespace {

constexpr std::string_view kSlowHost = "slow-lookup.test";
constexpr auto kLookupTime = std::chrono::seconds(10);

}  // namespace

// Stands in for the C library's resolver in this test binary: a lookup of
// kSlowHost takes kLookupTime and finds nothing; other names resolve as usual.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** found) noexcept {
  if (node != nullptr && node == kSlowHost) {
    std::this_thread::sleep_for(kLookupTime);
    return EAI_AGAIN;
  }
  using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const auto real = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  return real(node, service, hints, found);
}

namespace {

TEST(Exit, AnAbortDoesNotWaitForASlowNameLookup) {
  auto client = std::make_unique<velmar_core::api::ApiClient>(
      "https://" + std::string(kSlowHost),
      velmar_core::auth::TokenStore(velmar_test::kService, velmar_core::auth::memory_store()));
  client->set_tokens(velmar_core::auth::Tokens{"a1", "r1"});
  auto request = std::async(
      std::launch::async, [&] { return client->request("GET", "/api/v1/objects", std::nullopt); });
  // The lookup has begun.
  EXPECT_EQ(request.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

  const auto closing = std::chrono::steady_clock::now();
  client->abort_transfers();
  const auto result = request.get();
  client.reset();
  const auto took = std::chrono::steady_clock::now() - closing;

  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<velmar_core::error::Network>()) << result.error().message();
  EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace
