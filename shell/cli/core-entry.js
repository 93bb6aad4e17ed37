// The entry of the core script that `tarvio check`, `brief` and `fmt` run in
// their JavaScript engine: the page's reader, writer, brief and check behind
// functions that take and give texts (JSON for anything structured).

import { parseMarkdown, serializeMarkdown, serializeBrief } from '../../page/format/index.js';
import { checkText } from '../../page/format/check.js';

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
};
