#include "framework/crypto/random.h"

#include <openssl/err.h>
#include <openssl/rand.h>

namespace fw::crypto {

std::expected<std::string, Error> random_bytes(std::size_t count) {
  if (count > kMaxRandomBytes)
    return std::unexpected(Error{ErrorKind::RandomUnavailable, "too many random bytes asked for"});
  std::string bytes(count, '\0');
  if (count > 0 &&
      RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
    // Leave nothing queued for the next OpenSSL caller on this thread.
    ERR_clear_error();
    return std::unexpected(Error{ErrorKind::RandomUnavailable, "the random generator failed"});
  }
  return bytes;
}

} // namespace fw::crypto
