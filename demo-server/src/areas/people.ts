// Small look-ups shared by several areas.
import type { App } from "../app.ts";
import { hasPermission, refusalFor } from "../auth/permissions.ts";
import type { Member } from "../domain/types.ts";
import { forbidden, unprocessable } from "../http/errors.ts";
import { fileUrl } from "./urls.ts";

export function memberName(app: App, id: number | null): string | null {
  return app.store.data.members.find((m) => m.id === id)?.displayName ?? null;
}

export function avatarUrl(app: App, fileId: number | null): string | null {
  const file = fileId === null ? undefined : app.store.data.files.get(fileId);
  return file ? fileUrl(app, file.id, file.fileName) : null;
}

/**
 * Who can take work: a member who has signed in, is not blocked and may use the
 * app. The member list for selects, the offices' head count and heads, and the
 * per-manager figures all follow this one rule.
 */
export function canAct(member: Member): boolean {
  return member.status === "Active" && member.desktopAccess;
}

/** Refuses a member id that names nobody, or somebody who cannot take work, naming the field. */
export function requireMemberId(app: App, id: number | null, field: string): void {
  if (id === null) return;
  const member = app.store.data.members.find((m) => m.id === id);
  if (!member) throw unprocessable(`Поле «${field}»: сотрудник #${id} не найден`);
  if (!canAct(member)) throw unprocessable(`Поле «${field}»: ${member.displayName} сейчас не может вести работу`);
}

export function requireOfficeId(app: App, id: number | null, field: string): void {
  if (id !== null && !app.store.data.offices.some((o) => o.id === id)) {
    throw unprocessable(`Поле «${field}»: офис #${id} не найден`);
  }
}

/** Text fields that the forms send as "" when emptied are stored as null. */
export function blankToNull(value: string | null): string | null {
  return value === null || value.trim() === "" ? null : value;
}

/** Refuses the action when the member's role lacks the permission (level 0). */
export function requirePermission(app: App, member: { roleCode: string }, key: string): void {
  if (!hasPermission(app, member, key)) throw forbidden(refusalFor(key));
}
