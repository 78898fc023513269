// The native module's one-time import of the 1.x module's settings: a user
// who moves from the 1.x module to the native one keeps the values FAR 3 kept
// for it in the registry, under the module's key path (Kestrin under FAR 3's
// plugins key of the current user). The registry is only read, never written.
#pragma once

namespace kestrin {

class Module;

// The name of the mark, in the native settings store, that the import ran.
inline constexpr const char* kImportedMark = "ImportedFromRegistry";

// Unless the host's settings store holds the mark, copies each of the eight
// settings found under the module's registry key into the store, and sets the
// mark, in one batch. Texts are taken only when they are plain ASCII: the 1.x
// module stored them in a code page the native module cannot know, and a
// guessed conversion would store another name. Never fails: a value that
// cannot be read is left to its default.
void ImportLegacySettings(Module& module);

}  // namespace kestrin
