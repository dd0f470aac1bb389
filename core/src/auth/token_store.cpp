/*
 * Ties the token format to a credential backend, under one service name and a fixed account.
 */
#include "auth/stored_tokens.hpp"
#include "velmar_core/auth.hpp"

namespace velmar_core::auth {

TokenStore::TokenStore(std::string service, std::shared_ptr<CredentialStore> backend)
    : service_(std::move(service)), backend_(std::move(backend)) {}

Result<std::optional<Tokens>> TokenStore::load(std::stop_token stop) const {
  auto secret = backend_->read(service_, kAccount, std::move(stop));
  if (!secret) {
    return std::unexpected(secret.error());
  }
  // The outer Result tells whether the read worked, the inner optional whether anything was
  // stored.
  if (!*secret) {
    return std::nullopt;
  }
  // A secret that does not parse loads as no tokens, not as an error.
  return from_stored_form(**secret);
}

Result<void> TokenStore::save(const Tokens& tokens, std::stop_token stop) const {
  auto stored = to_stored_form(tokens);
  if (!stored) {
    // Returning before the write leaves the stored pair untouched.
    return std::unexpected(stored.error());
  }
  return backend_->write(service_, kAccount, *stored, std::move(stop));
}

Result<void> TokenStore::clear(std::stop_token stop) const {
  return backend_->remove(service_, kAccount, std::move(stop));
}

}  // namespace velmar_core::auth
