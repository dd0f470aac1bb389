// One line of a member's activity log: icon, verb, object noun, title and,
// for a status change, the server's wording of the change.

import { AUDIT_ACTION_ICONS, AUDIT_ACTIONS, AUDIT_ENTITIES, type LabelTable } from '../../foundation';

export interface ActivityEntry {
  action: string;
  entityType?: string | null;
  title?: string | null;
  details?: string | null;
  occurredAt: string;
}

export interface ActivityLine {
  icon: string;
  /** Shown in bold: the verb, or the code itself when it is unknown. */
  verb: string;
  noun: string | null;
  /** The title between «», or null when there is none. */
  title: string | null;
  /** "→ …", only for a status change that says what changed. */
  change: string | null;
}

const known = (table: LabelTable, code: string | null | undefined): string | null =>
  code && Object.prototype.hasOwnProperty.call(table, code) ? (table[code] as string) : null;

export function activityLine(entry: ActivityEntry): ActivityLine {
  return {
    icon: known(AUDIT_ACTION_ICONS, entry.action) ?? '\u2022',
    verb: known(AUDIT_ACTIONS, entry.action) ?? entry.action,
    noun: known(AUDIT_ENTITIES, entry.entityType),
    title: entry.title ? `«${entry.title}»` : null,
    change: entry.action === 'status' && entry.details ? `→ ${entry.details}` : null,
  };
}
