#pragma once
// Running part of a test as an ordinary user: file permissions do not bind the
// super-user, so a test of a read-only file or folder that runs as root (as in
// CI) runs that part in a child process under an unprivileged user id.
#include <functional>

// The user id and group id of "nobody", which owns nothing the tests make.
constexpr unsigned kUnprivilegedId = 65534;

// Runs `body` with the permissions of an ordinary user: as it is when the
// tests run as one, else in a child process that has dropped to
// kUnprivilegedId first (the folders the body uses must let that user in).
// The child's failed expectations are printed as usual and make the answer
// false; so does a child that cannot drop its privileges or does not end.
bool AsOrdinaryUser(const std::function<void()>& body);
