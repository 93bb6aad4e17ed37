// The entry of the script that `tarvio mcp` runs in its JavaScript engine:
// one design session of the agents' tools, behind functions that take and
// give texts (JSON for anything structured).
// WHY: a script of its own, so the one-shot commands do not pay for reading
// the tools they never use.

import { serializeBrief } from '../../page/format/index.js';
import { DesignSession, toolList } from '../../page/design/tools.js';

const session = new DesignSession();

globalThis.tarvioCore = {
  /** Makes a design text the one the tools work on. */
  open(text) {
    session.open(text);
    return '';
  },

  /** The brief of the open design. */
  openBrief() {
    return serializeBrief();
  },

  /** The tools, as a JSON list. */
  tools() {
    return JSON.stringify(toolList());
  },

  /** Runs a tool on the open design: JSON {isError, text, structured, changed}. */
  callTool(name, argsJson) {
    return JSON.stringify(session.call(name, JSON.parse(argsJson)));
  },

  /** The open design's text: the last one opened or written by an edit. */
  text() {
    return session.text;
  },
};
