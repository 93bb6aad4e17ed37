// Counts in words, as the page's messages say them.

/**
 * "1 bucket", "3 buckets"; `many` for words whose plural is not the word plus "s" ("capabilities").
 * @param {number} n
 * @param {string} one
 * @param {string} [many]
 */
export function countText(n, one, many = `${one}s`) {
  return `${n} ${n === 1 ? one : many}`;
}
