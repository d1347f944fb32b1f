// qm-inspect's media printers, compiled into the sound tests so that they can be called directly.
#include "../../tools/qm-inspect/inspect_media.cpp"
#include "../../tools/qm-inspect/sha256.cpp"
