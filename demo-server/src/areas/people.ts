// Small look-ups shared by several areas.
import type { App } from "../app.ts";
import { forbidden, unprocessable } from "../http/errors.ts";
import { fileUrl } from "./urls.ts";

export function memberName(app: App, id: number | null): string | null {
  return app.store.data.members.find((m) => m.id === id)?.displayName ?? null;
}

export function avatarUrl(app: App, fileId: number | null): string | null {
  const file = fileId === null ? undefined : app.store.data.files.get(fileId);
  return file ? fileUrl(app, file.id, file.fileName) : null;
}

/** Refuses a member id that names nobody, naming the field. */
export function requireMemberId(app: App, id: number | null, field: string): void {
  if (id !== null && !app.store.data.members.some((m) => m.id === id)) {
    throw unprocessable(`Поле «${field}»: сотрудник #${id} не найден`);
  }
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
  if (member.roleCode === "owner") return;
  const role = app.store.roleByCode(member.roleCode);
  if (!role || (role.permissions[key] ?? 0) === 0) throw forbidden(`Недостаточно прав (${key})`);
}
