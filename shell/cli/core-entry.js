// The entry of the core script that the command line runs in its own
// JavaScript engine: the page's model and format modules behind a few
// functions that take and give texts (JSON for anything structured).

import { parseMarkdown, serializeMarkdown, serializeBrief } from '../../page/format/index.js';
import { checkText } from '../../page/format/check.js';
import { DesignSession, toolList } from '../../page/format/design-tools.js';

let session = null;

globalThis.tarvioCore = {
  /** {diagnostics} of a design text. */
  check(text) {
    return JSON.stringify({ diagnostics: checkText(text).diagnostics });
  },

  /** The brief of a design text. */
  brief(text) {
    return serializeBrief(parseMarkdown(text));
  },

  /** {text, diagnostics}: the text in the writer's form, and its check. */
  format(text) {
    const { doc, diagnostics } = checkText(text);
    return JSON.stringify({ text: serializeMarkdown(doc), diagnostics });
  },

  /** Makes a design text the one the tools work on. */
  open(text) {
    session ??= new DesignSession();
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

  /** Runs a tool on the open design: JSON {isError, text, structured, document}. */
  callTool(name, argsJson) {
    session ??= new DesignSession();
    return JSON.stringify(session.call(name, JSON.parse(argsJson)));
  },
};
