// The signed-in member's own profile and photo.
import type { App } from "../app.ts";
import type { Member } from "../domain/types.ts";
import { conflict, unprocessable } from "../http/errors.ts";
import { created, noContent, ok } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { bool, nullable, obj, str } from "../http/validate.ts";
import { uploadedFile } from "./object-media.ts";
import { avatarUrl, blankToNull } from "./people.ts";

const textOrNull = nullable(str());
const profileBody = obj({
  firstName: textOrNull,
  lastName: textOrNull,
  middleName: textOrNull,
  displayName: str(),
  jobTitle: textOrNull,
  phone: textOrNull,
  about: textOrNull,
  isPublicOnSite: bool(),
  publicSlug: textOrNull,
});

function profile(app: App, m: Member) {
  return {
    id: m.id,
    displayName: m.displayName,
    email: m.email,
    avatarUrl: avatarUrl(app, m.avatarFileId),
    firstName: m.firstName,
    lastName: m.lastName,
    middleName: m.middleName,
    jobTitle: m.jobTitle,
    phone: m.phone,
    about: m.about,
    isPublicOnSite: m.isPublicOnSite,
    publicSlug: m.publicSlug,
    roleCode: m.roleCode,
  };
}

export const profileRoutes = [
  route({ method: "GET", path: "/api/v1/profile", handle: ({ app, me }) => ok(profile(app, me)) }),
  route({
    method: "PUT",
    path: "/api/v1/profile",
    body: profileBody,
    handle({ app, body, me }) {
      if (body.displayName.trim() === "") throw unprocessable("Поле «displayName»: отображаемое имя не может быть пустым");
      const slug = blankToNull(body.publicSlug);
      if (slug !== null && !/^[a-z0-9][a-z0-9-]{1,40}$/.test(slug)) {
        throw unprocessable("Поле «publicSlug»: только строчные латинские буквы, цифры и дефис, от 2 символов");
      }
      if (body.isPublicOnSite && slug === null) throw unprocessable("Поле «publicSlug»: для показа на сайте нужен адрес страницы");
      if (slug !== null && app.store.data.members.some((m) => m.id !== me.id && m.publicSlug === slug)) {
        throw conflict("Такой адрес страницы уже занят");
      }
      Object.assign(me, {
        firstName: blankToNull(body.firstName),
        lastName: blankToNull(body.lastName),
        middleName: blankToNull(body.middleName),
        displayName: body.displayName,
        jobTitle: blankToNull(body.jobTitle),
        phone: blankToNull(body.phone),
        about: blankToNull(body.about),
        isPublicOnSite: body.isPublicOnSite,
        publicSlug: slug,
      });
      return noContent();
    },
  }),
  route({
    method: "POST",
    path: "/api/v1/profile/avatar",
    multipart: true,
    handle({ app, parts, me }) {
      const upload = uploadedFile(parts, true);
      const file = app.store.addFile(upload.fileName, upload.contentType, upload.data);
      if (me.avatarFileId !== null) app.store.data.files.delete(me.avatarFileId);
      me.avatarFileId = file.id;
      return created({ avatarUrl: avatarUrl(app, file.id) });
    },
  }),
];
