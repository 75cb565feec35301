#pragma once
// The changing condition of a character next to its attributes (hit
// points, bandaging, action points, radiation, poison, overdose). So far
// only the record, which the entity operations hand out; its fields grow
// here.

class ActorStatus {};
