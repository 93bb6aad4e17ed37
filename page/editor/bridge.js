// Whether the page runs inside the desktop shell, decided once at load, and
// the shell's command bridge when it does.
//
// ASSUMES: the shell injects, before the page script runs, a global
// `tarvioShell` object with invoke(command, args) → Promise (rejecting with
// the error text) and listen(event, fn) → a function that stops listening.

import { hooks } from '../model/index.js';
import { errorText } from './texts.js';

const candidate = globalThis.tarvioShell;

/** The shell's bridge, or null in browser mode. */
export const shell = candidate && typeof candidate.invoke === 'function' ? candidate : null;

/** True in shell mode (native menu, native files), false in browser mode. */
export const isShellMode = shell !== null;

/**
 * Runs a shell command for a file the user asked for; a failure is said as
 * "`what` failed: …". Answers the command's answer, or null when it failed.
 * @param {string} command
 * @param {object} args
 * @param {string} what
 */
export async function askShell(command, args, what) {
  try {
    return await shell.invoke(command, args);
  } catch (err) {
    hooks.toast(`${what} failed: ${errorText(err)}`);
    return null;
  }
}
