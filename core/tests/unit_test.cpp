// Pure functions: content types, error sentences, the token answer.
#include <gtest/gtest.h>

#include "velmar_core/api.hpp"
#include "velmar_core/models.hpp"

namespace {

// The type depends on the text after the last dot, whatever its case: "архив.tar.gz" is looked up
// as "gz" and "photo.jpg.exe" as "exe", both unknown and so plain bytes. A name without a dot
// counts as an extension itself, which is why "jpg" is an image while "README" is not.
TEST(MimeFromName, ExtensionTable) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"Фасад.JPG", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"b.Png", "image/png"},
      {"c.gif", "image/gif"},
      {"d.webp", "image/webp"},
      {"e.HEIC", "image/heic"},
      {"план.pdf", "application/pdf"},
      {"архив.tar.gz", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {"jpg", "image/jpeg"},
      {"name.", "application/octet-stream"},
      {".png", "image/png"},
      {"", "application/octet-stream"},
      {"photo.jpg.exe", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) {
    EXPECT_EQ(velmar_core::api::mime_from_name(name), type) << name;
  }
}

// Most kinds put a fixed prefix before their detail. `Unauthorized` has a fixed sentence, and
// `Message` passes its text on unchanged.
TEST(ApiError, Sentences) {
  using namespace velmar_core::error;
  EXPECT_EQ(ApiError(Network{"timeout"}).message(), "сеть: timeout");
  EXPECT_EQ(ApiError(Json{"bad"}).message(), "разбор JSON: bad");
  EXPECT_EQ(ApiError(Unauthorized{}).message(), "не авторизован");
  EXPECT_EQ(ApiError(Message{"Объект не найден"}).message(), "Объект не найден");
  EXPECT_EQ(ApiError(Keychain{"locked"}).message(), "keychain: locked");
}

TEST(TokenResponse, Decoding) {
  using velmar_core::models::parse_token_response;
  const auto full =
      parse_token_response(R"({"accessToken":"A","refreshToken":"R","expiresIn":900})");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->access_token, "A");
  EXPECT_EQ(full->refresh_token, "R");
  EXPECT_EQ(full->expires_in, 900);
  // expiresIn is never used: absent, null or text all sign in.
  for (const char* body : {R"({"accessToken":"A","refreshToken":"R"})",
                           R"({"accessToken":"A","refreshToken":"R","expiresIn":null})",
                           R"({"accessToken":"A","refreshToken":"R","expiresIn":"soon"})",
                           R"({"accessToken":"A","refreshToken":"R","expiresIn":{"s":1}})"}) {
    // Only this field is lenient: a value of the wrong type reads as absent instead of failing the
    // whole answer.
    const auto decoded = parse_token_response(body);
    ASSERT_TRUE(decoded.has_value()) << body;
    EXPECT_EQ(decoded->access_token, "A");
    EXPECT_EQ(decoded->expires_in, std::nullopt);
  }
  // Bad answers never quote the body: it may hold a token.
  for (const char* body :
       {R"({"accessToken":"secret-A"})", R"({"accessToken":"secret-A","refreshToken":""})",
        R"({"accessToken":"secret\r\nX: y","refreshToken":"R"})",
        "secret-A", "[]"}) {
    // In turn: no refresh token, an empty one, a token whose JSON escapes decode to a line break,
    // text that is not JSON, and JSON that is not an object. The line break matters because the
    // token goes into a request header, where it could begin a second one. All five count as
    // Network errors, even the one that does not parse.
    const auto bad = parse_token_response(body);
    ASSERT_FALSE(bad.has_value()) << body;
    EXPECT_TRUE(bad.error().is<velmar_core::error::Network>());
    EXPECT_EQ(bad.error().message().find("secret"), std::string::npos) << bad.error().message();
  }
}

TEST(TokenStore, StoredFormInMemory) {
  velmar_core::auth::TokenStore store("svc", velmar_core::auth::memory_store());
  ASSERT_TRUE(store.save({"a", "r"}).has_value());
  EXPECT_EQ(store.load().value(), (velmar_core::auth::Tokens{"a", "r"}));
  // A token that is not UTF-8 cannot be written as JSON.
  const auto bad = store.save({"a\xff", "r"});
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().is<velmar_core::error::Json>());
  // The failed save left the earlier pair in place, so a bad token does not cost the user the
  // stored sign-in.
  EXPECT_EQ(store.load().value(), (velmar_core::auth::Tokens{"a", "r"}));
}

}  // namespace
