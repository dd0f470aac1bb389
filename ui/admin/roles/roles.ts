// Requests, bodies and the permission matrix of the roles screen.

import { PERMISSIONS, roleLabel, type Option, type Permission } from '../../foundation';

/** A role id exactly as the server sends it. */
export type RoleId = number | string;

export interface RoleSummary {
  id: RoleId;
  code: string;
  name: string;
  isSystem: boolean;
  memberCount: number;
}

export interface RoleDetail {
  id: RoleId;
  code: string;
  name: string;
  isSystem: boolean;
  permissions?: Record<string, number> | null;
}

/** The scope levels a permission can be held with, lowest first. */
export const SCOPE_LEVELS: readonly Option[] = [
  ['0', 'Нет'],
  ['1', 'Свои'],
  ['2', 'Офис'],
  ['3', 'Все'],
];

/** What a plain permission sends when switched on or off. */
export const PLAIN_ON = 3;
export const PLAIN_OFF = 0;

export const rolePaths = {
  list: '/api/v1/roles',
  detail: (id: RoleId) => `/api/v1/roles/${encodeURIComponent(String(id))}`,
  permission: (id: RoleId) => `/api/v1/roles/${encodeURIComponent(String(id))}/permission`,
};

export interface PermissionGroup {
  label: string;
  entries: Permission[];
}

/** The catalogue grouped: groups in order of first appearance, entries in catalogue order. */
export function permissionGroups(catalogue: readonly Permission[] = PERMISSIONS): PermissionGroup[] {
  const groups = new Map<string, Permission[]>();
  for (const entry of catalogue) {
    const entries = groups.get(entry.group);
    if (entries) entries.push(entry);
    else groups.set(entry.group, [entry]);
  }
  return [...groups].map(([label, entries]) => ({ label, entries }));
}

/** The level a role holds a permission with; a missing key or map is level 0. */
export function levelOf(role: RoleDetail, key: string): number {
  const level = role.permissions?.[key];
  return typeof level === 'number' ? level : 0;
}

/** A role's name as lists show it: the system role's label, else its own name. */
export function roleTitle(role: { code: string; name: string }): string {
  return roleLabel(role.code, role.name);
}

export function readRoles(answer: RoleSummary[] | null | undefined): RoleSummary[] {
  return answer ?? [];
}

export function permissionBody(key: string, scope: number): { key: string; scope: number } {
  return { key, scope };
}

export interface NewRoleForm {
  name: string;
  /** The chosen role's id as option text; empty for an empty role. */
  copyFromRoleId: string;
}

export const emptyNewRole = (): NewRoleForm => ({ name: '', copyFromRoleId: '' });

/** The creation body: the name as typed, the copy source's id as the list gave it (null for none). */
export function newRoleBody(
  form: NewRoleForm,
  roles: readonly RoleSummary[],
): { name: string; copyFromRoleId: RoleId | null } {
  const source = roles.find((role) => String(role.id) === form.copyFromRoleId);
  return { name: form.name, copyFromRoleId: source ? source.id : null };
}

/** Options of "Скопировать права из": the empty role first, then every role in list order. */
export function copySourceOptions(roles: readonly RoleSummary[]): Option[] {
  return [['', '— пустая роль —'], ...roles.map((role): Option => [String(role.id), roleTitle(role)])];
}
