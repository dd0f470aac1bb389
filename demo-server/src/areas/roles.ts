// Roles and their permission levels.
import type { App } from "../app.ts";
import { PERMISSION_KEYS } from "../domain/codes.ts";
import type { Role } from "../domain/types.ts";
import { conflict, forbidden, unprocessable } from "../http/errors.ts";
import { created, noContent, ok } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { int, nullable, obj, refine, str } from "../http/validate.ts";
import { requirePermission } from "./people.ts";

const permissionBody = obj({
  key: refine(str(), (k) => PERMISSION_KEYS.includes(k), "неизвестный ключ права"),
  scope: int(0, 3),
});
const createBody = obj({ name: str(), copyFromRoleId: nullable(int(1)) });

function summary(app: App, r: Role) {
  return {
    id: r.id,
    code: r.code,
    name: r.name,
    isSystem: r.isSystem,
    memberCount: app.store.data.members.filter((m) => m.roleCode === r.code).length,
  };
}

export const roleRoutes = [
  route({
    method: "GET",
    path: "/api/v1/roles",
    permission: "roles.view",
    handle: ({ app }) => ok(app.store.data.roles.map((r) => summary(app, r))),
  }),
  route({
    method: "GET",
    path: "/api/v1/roles/:id",
    permission: "roles.view",
    handle({ app, params }) {
      const role = app.store.role(params.id);
      return ok({ ...summary(app, role), permissions: { ...role.permissions } });
    },
  }),
  route({
    method: "PATCH",
    path: "/api/v1/roles/:id/permission",
    body: permissionBody,
    handle({ app, params, body, me }) {
      requirePermission(app, me, "roles.assign_permissions");
      const role = app.store.role(params.id);
      if (role.code === "owner") throw forbidden("Права владельца агентства не меняются");
      if (body.scope === 0) delete role.permissions[body.key];
      else role.permissions[body.key] = body.scope;
      return noContent();
    },
  }),
  route({
    method: "POST",
    path: "/api/v1/roles",
    body: createBody,
    handle({ app, body, me }) {
      requirePermission(app, me, "roles.create");
      const name = body.name.trim();
      if (name === "") throw unprocessable("Поле «name»: название роли не может быть пустым");
      if (app.store.data.roles.some((r) => r.name.trim().toLowerCase() === name.toLowerCase())) {
        throw conflict(`Роль «${name}» уже есть`);
      }
      let permissions: Record<string, number> = {};
      if (body.copyFromRoleId !== null) {
        const source = app.store.data.roles.find((r) => r.id === body.copyFromRoleId);
        if (!source) throw unprocessable(`Поле «copyFromRoleId»: роль #${body.copyFromRoleId} не найдена`);
        permissions = { ...source.permissions };
      }
      const id = app.store.nextId("role");
      const role: Role = { id, code: `custom_${id}`, name, isSystem: false, permissions };
      app.store.data.roles.push(role);
      return created({ id });
    },
  }),
];
