/*
 * Defines the session-state and byte-order words with their plain setters, and derives both state
 * predicates from the session word alone.
 */
#include "engine/session_state.h"
#include "engine/state.h"

namespace engine {

std::int32_t g_sessionState = SESSION_NONE;
std::int32_t g_bigEndian = 0;

void SetSessionState(std::int32_t value) { g_sessionState = value; }

void SetByteOrder(bool bigEndian) { g_bigEndian = bigEndian ? 1 : 0; }

bool IsHalted() { return g_sessionState == SESSION_ATTACHED || g_sessionState == SESSION_STOPPED; }

// Builds on IsHalted, so a halted state added there counts here too.
bool InSession() { return IsHalted() || g_sessionState == SESSION_RUNNING; }

void SessionStateResetForTest() {
    g_sessionState = SESSION_NONE;
    g_bigEndian = 0;
}

}  // namespace engine
