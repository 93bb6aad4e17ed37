// What the page adds to the browser's own globals, for the type checker.

interface Window {
  /** Set in the desktop program: the shell calls it before its window closes and waits for it. */
  tarvioBeforeClose?: () => unknown;
}
