// Options of the selects: [value, label] pairs in the order they are offered.

import type { LabelTable } from '../toolkit/labels';
import type { Member } from '../members/members';

export type Option = readonly [value: string, label: string];

/** A label table's codes in the table's order, after an optional empty choice. */
export function tableOptions(table: LabelTable, emptyLabel?: string): Option[] {
  const rows: Option[] = Object.entries(table);
  return emptyLabel === undefined ? rows : [['', emptyLabel], ...rows];
}

/** Members in the given order (value: the id as text), after an optional empty choice. */
export function memberOptions(members: readonly Member[], emptyLabel?: string): Option[] {
  const rows: Option[] = members.map((m) => [String(m.id), m.name]);
  return emptyLabel === undefined ? rows : [['', emptyLabel], ...rows];
}

/** The empty choice of every manager and assignee select. */
export const NOBODY = '— не назначен —';
