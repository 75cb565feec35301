#pragma once
// One way of using a weapon (single shot, burst, throw, a kind of blow). So
// far only the record, which the entity operations hand out; its fields
// grow here.

class WeaponMode {};
