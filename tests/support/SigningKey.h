#pragma once

#include <memory>
#include <string>

namespace qm::test
{

/// A fresh Ed25519 key pair, as a publisher signs its programs with.
class GSigningKey
{
public:
    GSigningKey();
    ~GSigningKey();
    GSigningKey(const GSigningKey&) = delete;
    GSigningKey& operator=(const GSigningKey&) = delete;

    /// The public half as PEM ("-----BEGIN PUBLIC KEY-----").
    std::string PublicPem() const;
    /// The 64-byte detached signature of the message.
    std::string Sign(const std::string& message) const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm::test
