// The CALLS list of a step: which entries the inspector offers for the
// step's block, and the call list stored after a tick, in a fixed order
// whatever the order of clicks. No DOM here.

import { resolveCapabilities, brokenCalls, findCap, methodNameOf } from '../../model/index.js';

const sameCall = (call, capabilityId, method) =>
  !call.raw && call.capabilityId === capabilityId && (call.method ?? null) === (method ?? null);

/**
 * Groups of entries, one group per capability the block resolves:
 * {cap, entries: [{capabilityId, method, label}]}. A capability without
 * methods offers one entry (method null) for the whole capability.
 * WHY: a whole-capability call on a capability that has methods (read from a
 * file, or ticked before the first method existed) is valid but matches no
 * method entry; it gets an entry of its own so it is shown, kept on every
 * tick, and can be unticked, instead of vanishing at the next tick.
 */
export function stepCallGroups(step, blockId) {
  return resolveCapabilities(blockId).map(({ cap }) => {
    const entries = cap.methods.map((sig) => {
      const method = methodNameOf(sig);
      return { capabilityId: cap.id, method, label: method };
    });
    const whole = { capabilityId: cap.id, method: null, label: cap.name };
    if (entries.length === 0 || step.calls.some((c) => sameCall(c, cap.id, null))) entries.unshift(whole);
    return { cap, entries };
  });
}

/** Whether the step holds the call an entry stands for. */
export function entryTicked(step, entry) {
  return step.calls.some((c) => sameCall(c, entry.capabilityId, entry.method));
}

/**
 * The call list after `toggled` (an entry) was set to `on`: listed entries in
 * order, then the broken calls as they were.
 */
export function rebuildStepCalls(step, groups, toggled, on) {
  const calls = [];
  const seen = new Set();
  for (const { entries } of groups) {
    for (const e of entries) {
      const key = `${e.capabilityId}\u0000${e.method ?? ''}`;
      if (seen.has(key)) continue;
      const isToggled = e.capabilityId === toggled.capabilityId && (e.method ?? null) === (toggled.method ?? null);
      if (isToggled ? on : entryTicked(step, e)) {
        seen.add(key);
        calls.push({ capabilityId: e.capabilityId, method: e.method ?? null });
      }
    }
  }
  return calls.concat(brokenCalls(step));
}

/** Text of a broken call: its raw token, else "Cap" or "Cap.method" ("?" for a gone capability). */
export function brokenCallText(call) {
  if (call.raw) return call.raw;
  const name = findCap(call.capabilityId)?.name ?? '?';
  return call.method ? `${name}.${call.method}` : name;
}
