/*
 * Encrypts and authenticates the store's texts, and turns targets and account names into
 * fixed-length hashes. One master key yields two separate keys, one for sealing and one for lookup
 * ids. A sealed text carries its own nonce, so opening it takes just the key and the same bound
 * text it was sealed with. The hex helpers give such raw bytes a printable form and read it back.
 */
#include "offline/sealing.hpp"

#include <sodium.h>

#include <cctype>

namespace velmar_core::offline {
namespace {

const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

void ensure_sodium() {
  // Safe to call from several threads and more than once; fails only when
  // the system has no source of randomness.
  static const bool ready = sodium_init() >= 0;
  (void)ready;
}

}  // namespace

Sealing::Key Sealing::random_key() {
  ensure_sodium();
  Key key{};
  randombytes_buf(key.data(), key.size());
  return key;
}

// The subkey numbers 1 and 2 and the context are part of the store's format: changing one makes
// existing stores unreadable. The master key itself is not kept here.
Sealing::Sealing(const Key& master) {
  ensure_sodium();
  // Exactly eight characters, with one more byte for the terminator.
  static constexpr char kContext[crypto_kdf_CONTEXTBYTES + 1] = "velmarst";
  crypto_kdf_derive_from_key(seal_key_.data(), seal_key_.size(), 1, kContext, master.data());
  crypto_kdf_derive_from_key(hash_key_.data(), hash_key_.size(), 2, kContext, master.data());
}

Sealing::~Sealing() {
  // Unlike a plain memset, this wipe is not optimized away.
  sodium_memzero(seal_key_.data(), seal_key_.size());
  sodium_memzero(hash_key_.data(), hash_key_.size());
}

// A keyed hash gives the same 32 bytes for the same target each time, which a lookup needs, and
// keeps the target's text out of the id.
std::string Sealing::lookup_id(std::string_view target) const {
  std::string id(32, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(id.data()), id.size(), bytes(target),
                     target.size(), hash_key_.data(), hash_key_.size());
  return id;
}

// The result is nonce, ciphertext, then tag, so an empty text still takes 24 + 16 = 40 bytes. The
// bound text is authenticated but not stored.
std::string Sealing::seal(std::string_view plain, std::string_view bound) const {
  constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
  std::string sealed(kNonce + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  // A nonce must not repeat under one key. A fresh random one also makes two seals of the same
  // text differ.
  randombytes_buf(out, kNonce);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out + kNonce, &written, bytes(plain), plain.size(),
                                             bytes(bound), bound.size(), nullptr, out,
                                             seal_key_.data());
  sealed.resize(kNonce + written);
  return sealed;
}

std::optional<std::string> Sealing::open(std::string_view sealed, std::string_view bound) const {
  constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
  // Without this check the unsigned subtraction below would wrap around on short input.
  if (sealed.size() < kNonce + crypto_aead_xchacha20poly1305_ietf_ABYTES) {
    return std::nullopt;
  }
  std::string plain(sealed.size() - kNonce - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long read = 0;
  // Fails alike for another key, changed bytes or a different bound text.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()),
                                                 &read, nullptr, bytes(sealed) + kNonce,
                                                 sealed.size() - kNonce, bytes(bound), bound.size(),
                                                 bytes(sealed), seal_key_.data()) != 0) {
    return std::nullopt;
  }
  plain.resize(read);
  return plain;
}

std::string to_hex(std::string_view raw) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(raw.size() * 2);
  // Unsigned, so the shift stays within 0 to 15: byte 175 becomes "af".
  for (const unsigned char c : raw) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 0xf]);
  }
  return hex;
}

// Reverses to_hex: "af" gives 10 * 16 + 15 = 175. Odd lengths, uppercase digits and other
// characters give nullopt; empty input gives an empty string.
std::optional<std::string> from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) {
    return std::nullopt;
  }
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    return -1;
  };
  std::string raw;
  raw.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    raw.push_back(static_cast<char>(high * 16 + low));
  }
  return raw;
}

// Folds case first, so "Ann" and "ANN" share a tag. The unkeyed 16-byte hash becomes 32 hex
// characters, which can serve as a file name.
std::string account_tag(std::string_view account) {
  ensure_sodium();
  std::string folded;
  for (const char c : account) {
    // tolower is undefined for negative values, hence the unsigned cast.
    folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  std::string tag(16, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(tag.data()), tag.size(), bytes(folded),
                     folded.size(), nullptr, 0);
  return to_hex(tag);
}

}  // namespace velmar_core::offline
