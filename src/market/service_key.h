// The access key of the live service: made by the process that starts the service, handed to
// it on its standard input, and required on every request, so that only this user's program and
// command line of this data folder reach it. Other local users and web pages in a browser can
// neither feed prices nor spend the request budgets.
#pragma once

#include <string>
#include <string_view>

// The request header that carries the key.
inline constexpr const char* kServiceKeyHeader = "X-Bourselle-Key";
// The file in the data folder (mode 0600) that names the running service's port and key, so a
// second process of the same data folder (the command line beside the program) can use it.
inline constexpr const char* kServiceKeyFile = "LiveService.key";

// A fresh key: 32 bytes of the system's random source, in hex.
std::string newServiceKey();
// A fresh challenge for the service to answer: 16 random bytes in hex.
std::string newServiceChallenge();
// What a service that knows `key` and was started for `dataFolder` answers to `challenge`:
// HMAC-SHA256 over the challenge and the folder's canonical path, in hex. A squatter that does
// not know the key cannot make it, and a service of another folder makes another one.
std::string serviceKeyProof(std::string_view key, std::string_view challenge, const std::string& dataFolder);
// True for a key or challenge of 32 to 128 hex digits (what the two functions above make).
bool isServiceToken(std::string_view text);
// Compares two secrets in a time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

// The key file of `dataFolder`: written for this user only, replaced in one step.
bool writeServiceKeyFile(
    const std::string& dataFolder, int port, const std::string& key, std::string* error = nullptr);
// The port and key it names; false when it is missing, unreadable, malformed, not ours or
// readable by others (then it is not trusted).
bool readServiceKeyFile(const std::string& dataFolder, int& port, std::string& key);
// Removes the key file when it still names `key` (a newer service's file stays).
void removeServiceKeyFile(const std::string& dataFolder, const std::string& key);
// Removes the temporary files of key files whose writer has ended ("LiveService.key.new-PID",
// left when it was killed while writing one).
void removeServiceKeyLeftovers(const std::string& dataFolder);
