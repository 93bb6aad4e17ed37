// Identifiers of steps for an agent: "step-7" names one step for as long as
// the design session lives, whatever other edits do to the labels.
//
// WHY: a label (2b) is the step's place in its chain and passes to another
// step when an earlier one goes; an agent holding an old label would edit
// the wrong step. The model's step ids are fresh after every read of the
// file, so the session keeps its own, and gives a step read again unchanged
// the identifier it had.

import { state, findBlock, flowCallLabel } from '../model/index.js';

/** @import { Step, Flow } from '../model/records.js' */

export class StepHandles {
  constructor() {
    this.count = 0;
    /** @type {Map<string, string>} The model's step id -> the step's identifier. */
    this.byStep = new Map();
  }

  /**
   * The identifier of a step of the current design, made on first use.
   * @param {Step} step
   */
  handleOf(step) {
    let handle = this.byStep.get(step.id);
    if (!handle) {
      this.count += 1;
      handle = `step-${this.count}`;
      this.byStep.set(step.id, handle);
    }
    return handle;
  }

  /**
   * The step of the flow with the identifier, or null.
   * @param {Flow} flow
   * @param {string} handle
   */
  stepOf(flow, handle) {
    for (const step of flow.steps) if (this.byStep.get(step.id) === handle) return step;
    return null;
  }

  /**
   * What the steps say now, with their identifiers, for rebind after the
   * design is read again: what a step says -> its identifiers in file order.
   */
  remember() {
    /** @type {Map<string, string[]>} */
    const said = new Map();
    for (const flow of state.flows) {
      for (const step of flow.steps) {
        const handle = this.byStep.get(step.id);
        if (!handle) continue;
        const key = stepKey(flow, step);
        const list = said.get(key);
        if (list) list.push(handle);
        else said.set(key, [handle]);
      }
    }
    return said;
  }

  /**
   * Gives the steps of the design read again the identifiers of the steps
   * that said the same (in file order where several did); the others get
   * new ones when asked.
   * @param {Map<string, string[]>} said
   */
  rebind(said) {
    this.byStep = new Map();
    for (const flow of state.flows) {
      for (const step of flow.steps) {
        const handles = said.get(stepKey(flow, step));
        const handle = handles?.shift();
        if (handle) this.byStep.set(step.id, handle);
      }
    }
  }
}

// What a step says, in its flow: flow name, block, calls, action and note.
// ASSUMES: an edit by hand that changes none of these leaves the step the
// same step (moving it in its chain included).
/**
 * @param {Flow} flow
 * @param {Step} step
 */
function stepKey(flow, step) {
  return JSON.stringify([
    flow.name, findBlock(step.blockId)?.name ?? null, step.calls.map(flowCallLabel), step.action, step.notes,
  ]);
}
