#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmar_core::offline {

// The store's master key and what is derived from it: one key seals the
// answers, another hashes their lookup keys, so a search term is as
// unreadable in the file as the answer.
class Sealing {
 public:
  static constexpr std::size_t kKeyBytes = 32;
  using Key = std::array<unsigned char, kKeyBytes>;

  static Key random_key();
  explicit Sealing(const Key& master);
  ~Sealing();
  Sealing(const Sealing&) = delete;
  Sealing& operator=(const Sealing&) = delete;

  // Keyed BLAKE2b of the request target.
  std::string lookup_id(std::string_view target) const;
  // Nonce followed by the XChaCha20-Poly1305 ciphertext; `bound` is
  // authenticated along, so a sealed value cannot be moved to another row.
  std::string seal(std::string_view plain, std::string_view bound) const;
  std::optional<std::string> open(std::string_view sealed, std::string_view bound) const;

 private:
  Key seal_key_{};
  Key hash_key_{};
};

// Hex text of bytes and back, for the key in the credential store.
std::string to_hex(std::string_view bytes);
std::optional<std::string> from_hex(std::string_view hex);
// A short name of an account for its store file: a hash, so the folder does
// not show who signed in.
std::string account_tag(std::string_view account);

}  // namespace velmar_core::offline
