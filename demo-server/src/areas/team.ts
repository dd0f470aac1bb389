// The team: the member list every screen uses, the administration of members
// (invite, role, block, password, delete), contacts and the activity log.
import { randomBytes } from "node:crypto";
import type { App } from "../app.ts";
import { ROLE_NAMES } from "../domain/codes.ts";
import type { Member } from "../domain/types.ts";
import { conflict, forbidden, unprocessable } from "../http/errors.ts";
import { created, noContent, ok } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { bool, emptyObject, int, nul, nullable, obj, str, either } from "../http/validate.ts";
import { isOfficeHead, releaseHeadship, setOfficeHead } from "./office-heads.ts";
import { avatarUrl, blankToNull, canAct, requireOfficeId, requirePermission } from "./people.ts";
import { STATUS_WORDS } from "./status-words.ts";

const textOrNull = nullable(str());

const inviteBody = obj({
  email: str(),
  firstName: textOrNull,
  lastName: textOrNull,
  roleCode: str(),
  phone: textOrNull,
  telegram: either(nul(), str()),
  instagram: either(nul(), str()),
  adminComment: either(nul(), str()),
  officeId: nullable(int(1)),
  password: textOrNull,
});
const roleBody = obj({ roleCode: str() });
const activeBody = obj({ active: bool() });
const contactsBody = obj({
  firstName: textOrNull,
  lastName: textOrNull,
  phone: textOrNull,
  telegram: textOrNull,
  whatsApp: textOrNull,
  instagram: textOrNull,
  adminComment: textOrNull,
  officeId: nullable(int(1)),
  isOfficeHead: bool(),
});

/** Roles a member can be given, the default role of an invitation last. */
function assignableRoles(app: App): { code: string; name: string }[] {
  const order = ["admin", "office_head", "assistant", "viewer", "manager"];
  const roles = app.store.data.roles.filter((r) => r.code !== "owner");
  const custom = roles.filter((r) => !r.isSystem);
  const system = order.map((c) => roles.find((r) => r.code === c)).filter((r) => r !== undefined);
  return [...custom, ...system].map((r) => ({ code: r.code, name: r.name }));
}

function requireAssignable(app: App, code: string): void {
  if (!assignableRoles(app).some((r) => r.code === code)) {
    throw unprocessable(`Поле «roleCode»: роль «${code}» нельзя назначить`);
  }
}

function memberRow(app: App, m: Member, me: Member) {
  const role = app.store.roleByCode(m.roleCode);
  return {
    id: m.id,
    displayName: m.displayName,
    email: m.email,
    isOwner: m.roleCode === "owner",
    isMe: m.id === me.id,
    roleCode: m.roleCode,
    roleName: role?.name ?? ROLE_NAMES[m.roleCode] ?? m.roleCode,
    officeId: m.officeId,
    officeName: app.store.data.offices.find((o) => o.id === m.officeId)?.name ?? null,
    isOfficeHead: isOfficeHead(app, m),
    status: m.status,
    lastLoginAt: m.lastLoginAt,
    firstName: m.firstName,
    lastName: m.lastName,
    phone: m.phone,
    telegram: m.telegram,
    whatsApp: m.whatsApp,
    instagram: m.instagram,
    adminComment: m.adminComment,
    avatarUrl: avatarUrl(app, m.avatarFileId),
  };
}

function tempPassword(): string {
  return `Vm-${randomBytes(6).toString("base64url")}`;
}

/** The member that an administrator may act on: never the owner, never oneself. */
function target(app: App, id: number, me: Member, action: string): Member {
  const member = app.store.member(id);
  if (member.roleCode === "owner") throw forbidden(`Нельзя ${action} владельца агентства`);
  if (member.id === me.id) throw forbidden(`Нельзя ${action} самого себя`);
  return member;
}

/** The display name made from the names, the e-mail when there are none. */
function nameOf(firstName: string | null, lastName: string | null, email: string): string {
  return [firstName, lastName].filter(Boolean).join(" ") || email;
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export const teamRoutes = [
  route({
    method: "GET",
    path: "/api/v1/team",
    handle: ({ app }) =>
      ok(
        app.store.data.members
          .filter(canAct)
          .map((m) => ({
            id: m.id,
            name: m.displayName,
            email: m.email,
            roleCode: m.roleCode,
            officeId: m.officeId,
            avatarUrl: avatarUrl(app, m.avatarFileId),
          })),
      ),
  }),
  route({
    method: "GET",
    path: "/api/v1/team/members",
    permission: "users.view",
    handle: ({ app, me }) => ok(app.store.data.members.map((m) => memberRow(app, m, me))),
  }),
  route({
    method: "GET",
    path: "/api/v1/team/roles",
    permission: "users.view",
    handle: ({ app }) => ok(assignableRoles(app)),
  }),
  route({
    method: "POST",
    path: "/api/v1/team/invite",
    body: inviteBody,
    handle({ app, body, me }) {
      requirePermission(app, me, "users.invite");
      if (!EMAIL.test(body.email.trim())) throw unprocessable("Поле «email»: неверный адрес электронной почты");
      const email = body.email.trim().toLowerCase();
      if (app.store.data.members.some((m) => m.email.toLowerCase() === email)) {
        throw conflict("Сотрудник с таким email уже есть");
      }
      requireAssignable(app, body.roleCode);
      requireOfficeId(app, body.officeId, "officeId");
      if (body.password !== null && body.password.length < 6) {
        throw unprocessable("Поле «password»: пароль короче 6 символов");
      }
      const password = body.password ?? tempPassword();
      const firstName = blankToNull(body.firstName);
      const lastName = blankToNull(body.lastName);
      const member: Member = {
        id: app.store.nextId("member"),
        email,
        password,
        firstName,
        lastName,
        middleName: null,
        displayName: nameOf(firstName, lastName, email),
        roleCode: body.roleCode,
        officeId: body.officeId,
        phone: blankToNull(body.phone),
        telegram: blankToNull(body.telegram),
        whatsApp: null,
        instagram: blankToNull(body.instagram),
        adminComment: blankToNull(body.adminComment),
        jobTitle: null,
        about: null,
        isPublicOnSite: false,
        publicSlug: null,
        avatarFileId: null,
        status: "Invited",
        desktopAccess: true,
        lastLoginAt: null,
        createdAt: new Date().toISOString(),
      };
      app.store.data.members.push(member);
      app.store.audit({ userId: me.id, action: "create", entityType: "member", title: member.displayName, details: null });
      return created({ id: member.id, tempPassword: password });
    },
  }),
  route({
    method: "PATCH",
    path: "/api/v1/team/:id/role",
    body: roleBody,
    handle({ app, params, body, me }) {
      requirePermission(app, me, "users.assign_roles");
      const member = app.store.member(params.id);
      if (member.roleCode === "owner") throw forbidden("Роль владельца агентства не меняется");
      requireAssignable(app, body.roleCode);
      member.roleCode = body.roleCode;
      const roleName = app.store.roleByCode(body.roleCode)?.name ?? ROLE_NAMES[body.roleCode];
      app.store.audit({ userId: me.id, action: "update", entityType: "member", title: member.displayName, details: `Роль: ${roleName}` });
      return noContent();
    },
  }),
  route({
    method: "PATCH",
    path: "/api/v1/team/:id/active",
    body: activeBody,
    handle({ app, params, body, me }) {
      requirePermission(app, me, "users.deactivate");
      const member = target(app, params.id, me, body.active ? "разблокировать" : "заблокировать");
      if (body.active) {
        member.status = member.lastLoginAt === null ? "Invited" : "Active";
      } else {
        member.status = "Suspended";
        app.sessions.revokeMember(member.id);
        // A blocked member heads nothing: the office's select would not offer them.
        releaseHeadship(app, member.id);
      }
      app.store.audit({ userId: me.id, action: "status", entityType: "member", title: member.displayName, details: STATUS_WORDS.member[member.status] });
      return noContent();
    },
  }),
  route({
    method: "POST",
    path: "/api/v1/team/:id/reset-password",
    body: emptyObject,
    handle({ app, params, me }) {
      requirePermission(app, me, "users.edit");
      const member = target(app, params.id, me, "сбросить пароль");
      member.password = tempPassword();
      app.sessions.revokeMember(member.id);
      app.store.audit({ userId: me.id, action: "update", entityType: "member", title: member.displayName, details: "Пароль сброшен" });
      return ok({ tempPassword: member.password });
    },
  }),
  route({
    method: "DELETE",
    path: "/api/v1/team/:id",
    handle({ app, params, me }) {
      requirePermission(app, me, "users.deactivate");
      const member = target(app, params.id, me, "удалить");
      app.store.data.members = app.store.data.members.filter((m) => m.id !== member.id);
      for (const office of app.store.data.offices) if (office.headUserId === member.id) office.headUserId = null;
      app.sessions.revokeMember(member.id);
      app.store.audit({ userId: me.id, action: "delete", entityType: "member", title: member.displayName, details: null });
      return noContent();
    },
  }),
  route({
    method: "GET",
    path: "/api/v1/team/:id/activity",
    permission: "audit_log.view",
    handle({ app, params }) {
      const member = app.store.member(params.id);
      const entries = app.store.data.audit
        .filter((e) => e.userId === member.id)
        .sort((a, b) => b.occurredAt.localeCompare(a.occurredAt))
        .slice(0, 100)
        .map((e) => ({ id: e.id, action: e.action, entityType: e.entityType, title: e.title, details: e.details, occurredAt: e.occurredAt }));
      return ok(entries);
    },
  }),
  route({
    method: "PUT",
    path: "/api/v1/team/:id/contacts",
    body: contactsBody,
    handle({ app, params, body, me }) {
      requirePermission(app, me, "users.edit");
      const member = app.store.member(params.id);
      requireOfficeId(app, body.officeId, "officeId");
      if (body.isOfficeHead && body.officeId === null) {
        throw unprocessable("Поле «isOfficeHead»: руководитель должен быть прикреплён к офису");
      }
      if (body.isOfficeHead && !isOfficeHead(app, member) && !canAct(member)) {
        throw unprocessable(`Поле «isOfficeHead»: ${member.displayName} сейчас не может руководить офисом`);
      }
      const firstName = blankToNull(body.firstName);
      const lastName = blankToNull(body.lastName);
      // A display name made from the names follows them; one set otherwise stays.
      if (member.displayName === nameOf(member.firstName, member.lastName, member.email)) {
        member.displayName = nameOf(firstName, lastName, member.email);
      }
      Object.assign(member, {
        firstName,
        lastName,
        phone: blankToNull(body.phone),
        telegram: blankToNull(body.telegram),
        whatsApp: blankToNull(body.whatsApp),
        instagram: blankToNull(body.instagram),
        adminComment: blankToNull(body.adminComment),
        officeId: body.officeId,
      });
      // The flag is kept as the office's head, the one record both screens read.
      releaseHeadship(app, member.id, body.isOfficeHead ? body.officeId : null);
      if (body.isOfficeHead && body.officeId !== null) setOfficeHead(app, body.officeId, member.id);
      app.store.audit({ userId: me.id, action: "update", entityType: "member", title: member.displayName, details: null });
      return noContent();
    },
  }),
];

