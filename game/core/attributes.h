#pragma once
// A character's attribute groups. So far only the records themselves, which
// the entity operations hand out; their groups, name tables and layers
// grow here.

// The seven primary stats.
class Stats {};

// One full attribute record: stats, traits, derived values, skills,
// optional traits, perks and addictions.
class Attributes {};
