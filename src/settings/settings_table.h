#pragma once
// The settings stored as the one record of the table "option", and the
// settings screen (F6) that edits it through the form "option".

// Start-up: reads the record into Settings.
void LoadSettings();
// The settings screen; the record is saved when it is left with Esc.
void EditSettings();
// Puts the default texts into the current record (the open table is "option").
void SetDefaultSettings();
// Fills Settings from the current record; values that are missing or out
// of range fall back and are named once on the message line.
void ApplySettings();
