#pragma once

#include <string>

// Per-user protection of small secrets (the AI cinema's service keys) in place of the platform's
// data protection: libsodium's secretbox (XSalsa20-Poly1305) under a random 32-byte key kept in
// its own file, "AICinemaKey.bin" of the user-settings folder, readable by its owner only (0600).
// The protected blob is the 24-byte nonce followed by the box. Buffers that held the plain text or
// the key are wiped before they are released.

// Full path of the key file.
std::string RBLKeyStoreKeyPath();
// Protects Plain; the key file is made when missing. False (OutBlob empty) when no key can be had.
bool RBLProtectBytes(const std::string& Plain, std::string& OutBlob);
// Opens a blob; false for a missing key file, a foreign or unsafe one, or a blob that was made
// with another key or changed.
bool RBLUnprotectBytes(const std::string& Blob, std::string& OutPlain);
// Overwrites the text's bytes with zeros, then empties it.
void RBLWipeString(std::string& Text);
