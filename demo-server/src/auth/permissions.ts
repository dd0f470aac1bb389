// Whether a member's role holds a permission of the catalogue, and the sentence
// the member reads when it does not.
import type { App } from "../app.ts";
import { PERMISSION_LABELS } from "../domain/codes.ts";

/** Any level above 0 allows; the owner holds every permission whatever the role says. */
export function hasPermission(app: App, member: { roleCode: string }, key: string): boolean {
  if (member.roleCode === "owner") return true;
  return (app.store.roleByCode(member.roleCode)?.permissions[key] ?? 0) > 0;
}

/** Names the missing permission as the roles screen does, never by its key. */
export function refusalFor(key: string): string {
  const label = PERMISSION_LABELS[key];
  const right = label ? ` «${label.group}: ${label.action}»` : "";
  return `Недостаточно прав: у вашей роли нет права${right}. Обратитесь к администратору агентства.`;
}
