#pragma once

#include <spawn.h>

namespace kanorive::test {

// posix_spawn's file actions, destroyed with their scope.
struct SpawnFileActions {
    posix_spawn_file_actions_t actions{};
    SpawnFileActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
};

}  // namespace kanorive::test
