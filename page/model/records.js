// The shapes of the document's records, for the type checker: what
// `state.js` describes in words, as JSDoc types other modules name with
// `import('./records.js').Block` and the like. Holds no code.

/**
 * Lines a file gave that the reader could not use, written back as they were.
 * @typedef {string[]} KeptLines
 */

/**
 * @typedef {object} Project
 * @property {string} title
 * @property {string} description
 * @property {string} notes
 * @property {KeptLines} [keptHead] earlier lines of fields given again, written before the title
 * @property {KeptLines} [kept] preamble lines no field takes
 * @property {ConflictEntry[]} [conflicts] what a merge left undecided, one entry a node
 */

/**
 * A conflict block a merge left: the section of the node ('package',
 * 'capability', 'block'), flow ('flow') or preamble ('project') by its id
 * (null when ours holds no section), theirs' lines as one text, the line of
 * its opening marker in the text read (0 for one the merge made), and, when
 * a merge in the editor made it, the node's name and conflicting fields.
 * @typedef {object} ConflictEntry
 * @property {string|null} kind
 * @property {string|null} id
 * @property {string} theirs
 * @property {number} line
 * @property {string} [name]
 * @property {Omit<import('./merge.js').MergeConflict, 'key'>[]} [fields]
 */

/**
 * Key text → value text, in the order the file gave them.
 * @typedef {Map<string, string>} Extras
 */

/**
 * A bucket.
 * @typedef {object} Package
 * @property {string} id 'p_N'
 * @property {string} name
 * @property {number} x
 * @property {number} y
 * @property {string | null} [color]
 * @property {string | null} [description]
 * @property {string | null} [notes]
 * @property {Extras} [extras]
 * @property {KeptLines} [kept]
 */

/**
 * @typedef {object} Prop
 * @property {string} name
 * @property {string} type
 * @property {string | null} [refId]
 * @property {string | null} [refKind]
 * @property {string | null} [elem]
 * @property {string} [refName] the type's name as written, when it names no card
 */

/**
 * @typedef {object} Block
 * @property {string} id 'b_N'
 * @property {string} name
 * @property {number} x
 * @property {number} y
 * @property {string | null} parentId
 * @property {string} packageId
 * @property {Prop[]} props
 * @property {string | null} [description]
 * @property {string | null} [notes]
 * @property {Extras} [extras]
 * @property {KeptLines} [kept]
 * @property {string} [keptBucket] the bucket's name as written, when no bucket has it
 * @property {string} [keptExtends] the parent's name as written, when no block has it
 * @property {string[]} [keptImplements] capability names as written that name none
 */

/**
 * @typedef {object} Capability
 * @property {string} id 'c_N'
 * @property {string} name
 * @property {number} x
 * @property {number} y
 * @property {string} packageId
 * @property {string[]} methods
 * @property {string | null} [description]
 * @property {string | null} [notes]
 * @property {Extras} [extras]
 * @property {KeptLines} [kept]
 * @property {string} [keptBucket] the bucket's name as written, when no bucket has it
 */

/**
 * @typedef {object} Implementation
 * @property {string} blockId
 * @property {string} capabilityId
 */

/**
 * A call of a step: a capability's method, or text that names none (`raw`).
 * @typedef {object} Call
 * @property {string | null} capabilityId
 * @property {string | null} method
 * @property {string} [raw]
 */

/**
 * @typedef {object} Step
 * @property {string} id 's_N'
 * @property {string} blockId
 * @property {string | null} fromId
 * @property {Call[]} calls
 * @property {string | null} [action]
 * @property {string | null} [notes]
 * @property {KeptLines} [kept]
 */

/**
 * @typedef {object} Flow
 * @property {string} id 'f_N'
 * @property {string} name
 * @property {string | null} [color]
 * @property {string | null} [description]
 * @property {Step[]} steps
 * @property {KeptLines} [kept]
 * @property {KeptLines} [keptSteps] step lines the reader could not place, as written
 */

/**
 * A bucket, block or capability read without knowing which: every kind's
 * fields, each maybe absent (code that walks all kinds alike reads these).
 * @typedef {Pick<Block, 'id' | 'name' | 'x' | 'y'> & Partial<Package & Block & Capability>} AnyNode
 */

/**
 * A card on the canvas: a bucket, a block or a capability.
 * @typedef {Package | Block | Capability} Card
 */

/**
 * The document: what a file holds.
 * @typedef {object} Doc
 * @property {Project} project
 * @property {Package[]} packages
 * @property {Block[]} blocks
 * @property {Capability[]} capabilities
 * @property {Implementation[]} implementations
 * @property {Flow[]} flows
 */

export {};
