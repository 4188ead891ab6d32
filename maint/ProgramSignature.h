#pragma once

#include <string>

namespace qm::maint
{

/// What the catalogue publishes beside each program: "<name>.sig", the
/// 64-byte Ed25519 signature of the program's whole file.
inline constexpr char16_t kSignatureSuffix[] = u".sig";

/// The publisher's Ed25519 public key (PEM) this program was built with.
const std::string& BuiltInPublisherKey();

/// True when the file at signaturePath holds exactly the Ed25519 signature
/// of the whole file at programPath under the public key publicKeyPem.
bool VerifyProgramSignature(const std::u16string& programPath, const std::u16string& signaturePath,
                            const std::string& publicKeyPem);

/// Keeps a downloaded program only when its signature (programPath +
/// kSignatureSuffix) verifies; otherwise deletes the program and the
/// signature so nothing can start it later. True when kept.
bool KeepOnlyIfSigned(const std::u16string& programPath, const std::string& publicKeyPem);

} // namespace qm::maint
